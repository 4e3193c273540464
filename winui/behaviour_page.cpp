/*
 * Ends a page by posting a button press to its sheet: OK for IDOK, Cancel for any other result.
 */
#include "winui/behaviour_page.h"

namespace winui {

void BehaviourPage::end(int result) {
  PostMessageW(sheet(), PSM_PRESSBUTTON, result == IDOK ? PSBTN_OK : PSBTN_CANCEL, 0);
}

}  // namespace winui
