/*
 * Exports marked symbols while the library is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(MIVORA_BUILDING_LIBRARY)
#define MIVORA_EXPORT Q_DECL_EXPORT
#else
#define MIVORA_EXPORT Q_DECL_IMPORT
#endif
