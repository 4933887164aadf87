#include "nutritioncharts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pomvale {

namespace {

const QColor kBarColour(70, 130, 180);
const QColor kLowerBoundColour(160, 196, 224);
const QColor kInRangeColour(76, 160, 80);
const QColor kOutOfRangeColour(230, 140, 40);
const QColor kRangeBandColour(210, 235, 210);
const QColor kTrackColour(236, 236, 236);
const QColor kMarkColour(200, 40, 40);
const QColor kNoteColour(90, 90, 90);
constexpr double kLargestScale = 300.0;

void DrawNote(QPainter& painter, const QRect& area, const QString& text)
{
    painter.setPen(kNoteColour);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace

QString PercentText(double percent, bool lowerBound)
{
    return (lowerBound ? u"≥"_s : QString()) + QString::number(std::round(percent), 'f', 0) + u"%"_s;
}

QString ShareText(const RangeShare& share)
{
    return u"%1（建议 %2–%3%）"_s.arg(PercentText(share.percent), QString::number(share.low),
                                      QString::number(share.high));
}

NrvChart::NrvChart(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void NrvChart::SetBars(std::vector<PercentBar> bars)
{
    m_bars = std::move(bars);
    QStringList description;
    for (const PercentBar& bar : m_bars) {
        description << bar.name + u' ' + PercentText(bar.percent, bar.lowerBound);
    }
    setAccessibleDescription(description.join(u"，"_s));
    update();
}

double NrvChart::ScaleEnd() const
{
    double largest = 100.0;
    for (const PercentBar& bar : m_bars) {
        largest = std::max(largest, bar.percent);
    }
    return std::min(kLargestScale, std::ceil(largest / 50.0) * 50.0);
}

void NrvChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(4, 4, -4, -4);
    if (m_bars.empty()) {
        DrawNote(painter, area, u"没有可与营养素参考值比较的数值"_s);
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    int nameWidth = 0;
    for (const PercentBar& bar : m_bars) {
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(bar.name));
    }
    const int figureWidth = metrics.horizontalAdvance(u"≥8888%"_s);
    const bool anyLowerBound =
        std::any_of(m_bars.begin(), m_bars.end(), [](const PercentBar& bar) { return bar.lowerBound; });
    // The mark's caption above the bars, the legend for lower bounds below them.
    const int top = area.top() + metrics.height() + 2;
    const int bottom = area.bottom() - (anyLowerBound ? metrics.height() + 4 : 0);
    const double rowHeight = std::min(22.0, double(bottom - top) / double(m_bars.size()));
    const int barLeft = area.left() + nameWidth + 6;
    const int barRight = area.right() - figureWidth - 4;
    if (barRight <= barLeft || rowHeight < 4) {
        return;
    }
    const double scale = ScaleEnd();
    const auto xOf = [&](double percent) {
        return barLeft + (barRight - barLeft) * std::clamp(percent, 0.0, scale) / scale;
    };

    for (size_t i = 0; i < m_bars.size(); ++i) {
        const PercentBar& bar = m_bars[i];
        const double rowTop = top + rowHeight * double(i);
        const QRectF row(area.left(), rowTop, area.width(), rowHeight);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(area.left(), rowTop, nameWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         bar.name);
        const double barHeight = std::max(2.0, rowHeight * 0.6);
        const QRectF track(barLeft, row.center().y() - barHeight / 2, barRight - barLeft, barHeight);
        painter.fillRect(track, kTrackColour);
        const QRectF filled(track.left(), track.top(), xOf(bar.percent) - barLeft, barHeight);
        painter.fillRect(filled, bar.lowerBound ? kLowerBoundColour : kBarColour);
        if (bar.percent > scale) {
            // A break across the end says the bar goes on past the scale.
            painter.setPen(QPen(palette().color(QPalette::Base), 2));
            const double x = filled.right() - 6;
            painter.drawLine(QPointF(x, filled.bottom()), QPointF(x + 4, filled.top()));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(barRight + 4, rowTop, figureWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         PercentText(bar.percent, bar.lowerBound));
    }

    const double mark = xOf(100.0);
    painter.setPen(QPen(kMarkColour, 1.5, Qt::DashLine));
    painter.drawLine(QPointF(mark, top - 2), QPointF(mark, top + rowHeight * double(m_bars.size())));
    painter.setPen(kMarkColour);
    const QString caption = u"100%"_s;
    const int captionWidth = metrics.horizontalAdvance(caption);
    painter.drawText(QRectF(mark - captionWidth / 2.0, area.top(), captionWidth, metrics.height()), Qt::AlignCenter,
                     caption);
    if (anyLowerBound) {
        const QRect legend(barLeft, bottom + 4, area.right() - barLeft, metrics.height());
        painter.fillRect(QRect(legend.left(), legend.center().y() - 4, 16, 8), kLowerBoundColour);
        painter.setPen(kNoteColour);
        painter.drawText(legend.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         u"浅色：下限值，有原料缺少数据"_s);
    }
}

EnergySplitChart::EnergySplitChart(QWidget* parent)
    : QWidget(parent)
{}

void EnergySplitChart::SetShares(std::vector<RangeShare> shares, bool approximate)
{
    m_shares = std::move(shares);
    m_approximate = approximate && !m_shares.empty();
    QStringList description;
    for (const RangeShare& share : m_shares) {
        description << share.name + u' ' + ShareText(share);
    }
    setAccessibleDescription(description.join(u"，"_s));
    update();
}

void EnergySplitChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(4, 4, -4, -4);
    if (m_shares.empty()) {
        DrawNote(painter, area, u"蛋白质、脂肪、碳水化合物的数值不全，无法计算能量来源"_s);
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    int nameWidth = 0;
    int figureWidth = 0;
    for (const RangeShare& share : m_shares) {
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(share.name));
        figureWidth = std::max(figureWidth, metrics.horizontalAdvance(ShareText(share)));
    }
    const int noteHeight = m_approximate ? metrics.height() + 4 : 0;
    // A scale line with 0, 50 and 100 % under the bars.
    const int scaleHeight = metrics.height() + 4;
    const double rowHeight = std::min(30.0, double(area.height() - noteHeight - scaleHeight) / double(m_shares.size()));
    const int barLeft = area.left() + nameWidth + 8;
    const int barRight = area.right() - figureWidth - 8;
    if (barRight <= barLeft || rowHeight < 6) {
        return;
    }
    const auto xOf = [&](double percent) {
        return barLeft + (barRight - barLeft) * std::clamp(percent, 0.0, 100.0) / 100.0;
    };

    for (size_t i = 0; i < m_shares.size(); ++i) {
        const RangeShare& share = m_shares[i];
        const double rowTop = area.top() + rowHeight * double(i);
        const double centre = rowTop + rowHeight / 2;
        const double barHeight = std::max(4.0, rowHeight * 0.55);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(area.left(), rowTop, nameWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         share.name);
        painter.fillRect(QRectF(barLeft, centre - barHeight / 2, barRight - barLeft, barHeight), kTrackColour);
        // The recommended range reaches a little above and below the bar, so it shows beside a long bar too.
        const QRectF band(xOf(share.low), centre - barHeight / 2 - 3, xOf(share.high) - xOf(share.low), barHeight + 6);
        painter.fillRect(band, kRangeBandColour);
        const bool inRange = share.percent >= share.low - 0.5 && share.percent < share.high + 0.5;
        painter.fillRect(QRectF(barLeft, centre - barHeight / 4, xOf(share.percent) - barLeft, barHeight / 2),
                         inRange ? kInRangeColour : kOutOfRangeColour);
        painter.setPen(QPen(kInRangeColour.darker(130), 1));
        painter.drawRect(band);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(barRight + 8, rowTop, figureWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ShareText(share));
    }

    const double scaleTop = area.top() + rowHeight * double(m_shares.size()) + 2;
    painter.setPen(kNoteColour);
    painter.drawLine(QPointF(barLeft, scaleTop), QPointF(barRight, scaleTop));
    for (const double percent : {0.0, 50.0, 100.0}) {
        const QString label = PercentText(percent);
        const double width = metrics.horizontalAdvance(label);
        painter.drawLine(QPointF(xOf(percent), scaleTop), QPointF(xOf(percent), scaleTop + 3));
        painter.drawText(QRectF(xOf(percent) - width / 2, scaleTop + 3, width, metrics.height()), Qt::AlignCenter,
                         label);
    }
    if (m_approximate) {
        painter.drawText(QRect(area.left(), area.bottom() - metrics.height(), area.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, u"有数值为下限或完整性未知，比例仅供参考"_s);
    }
}

} // namespace pomvale
