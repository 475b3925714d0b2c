// Must not build: the logic's include path holds no Qt Gui header.
#include <QImage>
