#pragma once

// The grids' footer row (the sums under the columns) is painted, so assistive tools would read nothing there:
// once installed, each grid's footer is an accessible widget whose name is its visible cells as
// "column title: text", separated by "; ", and every change of the footer is announced as a name change.
// Installing twice does nothing more.
void installGridAccessibility();
