// Must not build: the logic's include path holds no Qt Gui header, spelled with its module's folder either.
#include <QtGui/QImage>
