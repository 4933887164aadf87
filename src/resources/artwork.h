#pragma once

#include <QPixmap>

namespace pomvale {

// Registers the artwork resources; the forms' toolbar pictures need it before any setupUi().
void InitArtwork();

// The 17×17 picture of the composer grid's delete column.
QPixmap DeletePicture();

} // namespace pomvale
