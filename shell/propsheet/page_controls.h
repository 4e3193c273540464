/* The signatures page (dialog 106) and its controls' fixed identifiers,
   shared by its behaviour and its resource script. */
#ifndef LUMERON_PAGE_CONTROLS_H
#define LUMERON_PAGE_CONTROLS_H

#define IDD_SIGNATURE_PAGE 106
#define IDC_OPEN_IN_OFFICE 1001
#define IDC_SIGNATURE_LIST 1003
#define IDC_DELETE_LAST 1004
#define IDC_SHOW_CHAIN 1005
#define IDC_PAGE_FILE 1006
#define IDC_APPLY 1009
#define IDC_CHAIN_INFO 1011
#define IDC_BASE_CHOICE 1012

#endif
