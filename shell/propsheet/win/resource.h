/* Identifiers of the property-sheet extension's own resources. */
#ifndef LUMERON_RESOURCE_H
#define LUMERON_RESOURCE_H

#include "../page_controls.h"

#endif
