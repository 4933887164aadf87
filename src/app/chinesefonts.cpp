#include "chinesefonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pomvale {

void InstallChineseFonts()
{
    // A Song/Ming face stands in for 宋体 and a sans face for 黑体; later names are fallbacks.
    const QStringList song{u"AR PL UMing CN"_s, u"Noto Serif CJK SC"_s, u"AR PL SungtiL GB"_s,
                           u"WenQuanYi Micro Hei"_s};
    const QStringList hei{u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s, u"AR PL UMing CN"_s};
    for (const QString& face : {u"宋体"_s, u"SimSun"_s}) {
        QFont::insertSubstitutions(face, song);
    }
    for (const QString& face : {u"黑体"_s, u"SimHei"_s}) {
        QFont::insertSubstitutions(face, hei);
    }
    QFont dialogFont(u"宋体"_s);
    dialogFont.setPixelSize(12);
    QApplication::setFont(dialogFont);
}

} // namespace pomvale
