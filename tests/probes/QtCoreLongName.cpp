// Must build: the same include path as the two Qt Gui probes, with a Qt Core header, so that their failing to
// build says that Qt Gui's headers are out of reach and not that the probes cannot be built at all.
#include <QtCore/QString>
