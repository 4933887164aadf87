#include "artwork.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

// Resources of a static library are not registered by themselves; Q_INIT_RESOURCE must sit outside a namespace.
static void RegisterArtwork()
{
    Q_INIT_RESOURCE(artwork);
}

namespace pomvale {

void InitArtwork()
{
    static const bool registered = [] {
        RegisterArtwork();
        return true;
    }();
    Q_UNUSED(registered);
}

QPixmap DeletePicture()
{
    InitArtwork();
    return QPixmap(u":/artwork/delete.png"_s);
}

} // namespace pomvale
