/* Identifiers of the property-sheet extension's own resources. */
#ifndef LUMERON_RESOURCE_H
#define LUMERON_RESOURCE_H

#define IDD_SIGNATURE_PAGE 106
#define IDC_PAGE_FILE 1006
#define IDC_PAGE_CHECK 1007

#endif
