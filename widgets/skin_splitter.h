// The main frame's splitter: thin bars (5 pixels, 5-pixel gaps, 1-pixel cell borders) drawn in one
// of five looks, two of them tiled from the skin's bar bitmaps.
#pragma once

#include "platform/window/framework_doc.h"

class CSkinSplitterWnd : public CSplitterWnd {
  DECLARE_DYNAMIC(CSkinSplitterWnd)
 public:
  // How the borders and bars look (the boxes and intersections always have the framework look):
  //   0 borders shadow / highlight, bars the framework's;
  //   1 borders grey text / highlight, bars filled with the bar colour;
  //   2 no borders, bars the framework's with the bar bitmap tiled over them;
  //   3 as 2 (the grip bitmap of this look is never set, so none is drawn);
  //   4 borders and bars in the bar colour.
  enum DrawMode {
    kShadowFrame = 0,
    kGreyFrame = 1,
    kBitmapBars = 2,
    kBitmapBarsWithGrip = 3,
    kColourBars = 4
  };

  CSkinSplitterWnd();

  // Modes outside 0..4 are ignored. Repaints when the splitter exists.
  void SetDrawMode(int mode);
  int GetDrawMode() const { return m_drawMode; }
  // The bitmaps tiled over vertical bars (at least as high as wide) and over horizontal bars;
  // null for none. They stay the caller's and must live while the splitter draws with them.
  void SetBarBitmaps(HBITMAP vertical, HBITMAP horizontal);
  COLORREF GetBarColor() const { return m_barColor; }

  // The layout is the framework's RecalcLayout, which works from the metrics set here.
  void OnDrawSplitter(CDC* dc, ESplitType type, const RECT& rect) override;

 private:
  int m_drawMode = kShadowFrame;
  COLORREF m_barColor;
  HBITMAP m_verticalBar = nullptr;
  HBITMAP m_horizontalBar = nullptr;
};
