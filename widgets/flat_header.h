// The column lists' header: owner-drawn items are drawn flat on the button face, the text kept
// two blanks from either edge, ending in "..." when it does not fit, and moved one pixel right
// and two down while the item is pressed. Items without the owner-draw format keep the
// header's standard look.
#pragma once

#include "platform/controls/list_view.h"

class CFlatHeaderCtrl : public CHeaderCtrl {
  DECLARE_DYNAMIC(CFlatHeaderCtrl)
 public:
  void DrawItem(DRAWITEMSTRUCT* item) override;
};
