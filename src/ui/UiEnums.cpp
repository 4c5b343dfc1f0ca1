// The meta-object of the view layer's enumerations.
#include "ui/UiEnums.h"

#include "moc_UiEnums.cpp"
