#pragma once

#include "app/exchange/ServerNames.h"

#include <QPointer>
#include <QProgressBar>

namespace road
{

// A load's progress on the window's progress bar. The bar is moved only when the position has gone on by a
// visible step, so that a list of a hundred thousand lines is not slowed by as many repaints.
inline servernames::Progress progressTo(QProgressBar* bar)
{
    return [bar = QPointer<QProgressBar>(bar), shown = -1](int position, int maximum) mutable {
        if (!bar)
            return;
        if (bar->maximum() != maximum) {
            bar->setMaximum(maximum);
            shown = -1;
        }
        const int step = maximum > 400 ? maximum / 400 : 1;
        if (position == 0 || position == maximum || shown < 0 || position - shown >= step || position < shown) {
            bar->setValue(position);
            shown = position;
        }
    };
}

} // namespace road
