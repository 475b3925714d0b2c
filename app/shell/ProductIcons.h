#pragma once

#include <QList>
#include <QPixmap>

// The two product marks drawn in the name cells of the price grid and the current order, 42 x 18 pixels each:
// image 0 marks goods that carry an identification mark, image 1 a special item.
namespace producticons
{

inline constexpr int kWidth = 42;
inline constexpr int kHeight = 18;

// Index 0 marked goods, 1 special item.
QList<QPixmap> imageList();

} // namespace producticons
