#pragma once

namespace pomvale {

// Maps the layout's font faces "宋体" and "黑体" onto installed CJK faces, so no text shows as boxes.
void InstallChineseFonts();

} // namespace pomvale
