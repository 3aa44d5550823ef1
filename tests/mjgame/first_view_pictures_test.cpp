// Pictures of the first view of a table, of the clock pointing at each seat and of a whole table
// in play (in both tile styles), drawn by the engine with the generated art and saved as PNG for
// people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/mjgame/first_view_table.h"

namespace {

using mjtest::FirstViewTest;

bool IsYellow(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 200 && g > 200 && b < 90;
}

// The yellow pixels inside and outside a rectangle of the picture's upper middle (the table's
// own yellow, the felt's light, lie elsewhere).
void CountYellow(const platform::Surface& picture, const RECT& r, int* inside, int* outsideNear) {
  *inside = *outsideNear = 0;
  for (int y = r.top - 40; y < r.bottom + 40; ++y)
    for (int x = r.left - 40; x < r.right + 40; ++x) {
      if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) continue;
      if (!IsYellow(picture.Pixel(x, y))) continue;
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ++(in ? *inside : *outsideNear);
    }
}

// The tiles' back colours: Classic's sky blue, Rosewood's red.
bool IsBackBlue(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return b > 120 && b > r + 60 && b > g + 30;
}
bool IsBackRed(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 80 && r > g + 50 && r > b + 50;
}
int CountPixels(const platform::Surface& picture, bool (*test)(std::uint32_t)) {
  int n = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) n += test(picture.Pixel(x, y));
  return n;
}

class TablePictures : public FirstViewTest {
 protected:
  void SetUpRound() {
    data.start[11] = 0;   // the own chair deals
    data.start[10] = 10;  // 10 points per fan
    data.start[28] = 1;   // chow allowed
    data.start[18] = 15;
    data.start[39] = 8;
  }
  // A whole table in play: the wall with its wild indicator, the other seats' hidden hands and the
  // own hand face up answering a discard, the clock at the own seat, pung and pass offered.
  void LayOutAWholeTable() {
    data.start[32] = 0;
    data.start[33] = 60;
    data.start[36] = 31;
    data.start[34] = 31;
    data.start[37] = 3;
    data.start[38] = 56;
    data.start[14] = 0x101;
    data.start[13] = 0;
    game.LayoutAllAreas();
    game.SetWallFromGameState();
    game.PaintWall();
    // The other seats' hidden hands and the own hand face up, answering a discard.
    for (int p = 0; p < 3; ++p)
      for (int i = 1; i < 14; ++i) game.Hand(p, i).nUsed = 1;
    int own[32];
    std::fill(std::begin(own), std::end(own), -1);
    const int codes[13] = {0, 1, 2, 40, 41, 42, 76, 77, 78, 108, 112, 124, 128};
    std::copy(std::begin(codes), std::end(codes), own);
    game.SetSeatHand(3, own);
    game.MarkSeatHand(3);
    for (int p = 0; p < 4; ++p) game.ApplyHandData(p);
    // The claim window: the own seat with 15 seconds, pung and pass offered.
    game.StartClock();
    game.PaintClock();
    game.DrawInfoPanel();
    game.LayoutOperationButtons();
    game.ShowAllOperationButtons(0);
    game.EnableOperationButtons(1);
    game.SetOperationButton(1, 1);
    game.SetOperationButton(5, 1);
  }
  // The whole table drawn and saved under `name`.
  const platform::Surface& DrawAWholeTable(const std::string& name) {
    SetUpRound();
    LayOutAWholeTable();
    const std::string path = t.SaveFrame(name);
    EXPECT_FALSE(path.empty());
    std::printf("table written to %s\n", path.c_str());
    return t.Picture();
  }
  // The screen's picture of the clock face's rectangle.
  std::vector<std::uint32_t> ClockPixels(const platform::Surface& picture) {
    RECT r{};
    game.GetClockFaceRect(&r);
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(picture.Pixel(x, y));
    return out;
  }
};

TEST_F(TablePictures, FirstViewOfASeatedPlayer) {
  SetUpRound();
  game.OnGameBegin();
  game.DrawInfoPanel();
  game.LayoutOperationButtons();
  game.ShowAllOperationButtons(0);
  game.EnableOperationButtons(1);
  const std::string path = t.SaveFrame("mjgame-first-view");
  ASSERT_FALSE(path.empty());
  std::printf("first view written to %s\n", path.c_str());
  const platform::Surface& picture = t.Picture();
  // The stake text is yellow and stays inside the info text rectangle.
  RECT text{};
  game.GetInfoTextRect(&text);
  int inside = 0, outside = 0;
  CountYellow(picture, text, &inside, &outside);
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  // The start button stands where it was laid out, drawn over the felt.
  Entity* start = game.Ent(game.GetStartButton());
  ASSERT_EQ(start->IsVisible(), 1);
  EXPECT_NE(picture.Pixel(start->GetX(), start->GetY()), picture.Pixel(start->GetX(), start->GetY() - 40));
}

TEST_F(TablePictures, TheClockPointsAtEachSeat) {
  SetUpRound();
  data.start[14] = 0x100;
  game.LayoutSeatFrames();  // the wind markers tell the seats apart
  std::vector<std::vector<std::uint32_t>> faces;
  for (int view = 0; view < 4; ++view) {
    data.start[13] = game.ViewToChair(view);
    game.StartClock();
    game.PaintClock();
    const std::string path = t.SaveFrame("mjgame-clock-view" + std::to_string(view));
    ASSERT_FALSE(path.empty());
    faces.push_back(ClockPixels(t.Picture()));
    EXPECT_EQ(ImageEntity::Info(game.GetClockHand())->sx, 2 * view * 56);
  }
  // Every seat gets a hand frame of its own.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(faces[a], faces[b]) << a << " " << b;
}

TEST_F(TablePictures, AWholeTableInPlay) {
  platform::Surface picture = DrawAWholeTable("mjgame-table");
  // The backs of the wall and of the other seats' standing tiles are Classic's blue.
  EXPECT_GT(CountPixels(picture, IsBackBlue), 25000);
  EXPECT_LT(CountPixels(picture, IsBackRed), 20000);

  RECT text{};
  game.GetInfoTextRect(&text);
  int inside = 0, outside = 0;
  CountYellow(picture, text, &inside, &outside);
  EXPECT_GT(inside, 20);
  // A disabled button is mixed with what lies beneath it: between the bare bar and the button
  // at full strength, in every channel.
  Entity* chow = game.Ent(game.GetOperationButton(3));
  const int x = chow->GetX() + 8, y = chow->GetY();
  const std::uint32_t mixed = picture.Pixel(x, y);
  chow->SetBlend(1.0);
  chow->Redraw();
  t.Run();
  const std::uint32_t full = t.Picture().Pixel(x, y);
  chow->Hide();
  chow->Redraw();
  t.Run();
  const std::uint32_t beneath = t.Picture().Pixel(x, y);
  EXPECT_NE(mixed, full);
  EXPECT_NE(mixed, beneath);
  for (int shift : {0, 8, 16}) {
    const int m = (mixed >> shift) & 0xFF, f = (full >> shift) & 0xFF, b = (beneath >> shift) & 0xFF;
    EXPECT_GE(m, std::min(f, b) - 2) << shift;
    EXPECT_LE(m, std::max(f, b) + 2) << shift;
  }
}

// The same table with the second tile style chosen in the game ini: the whole table loads and
// draws it, and its tiles are not Classic's.
class RosewoodTablePictures : public TablePictures {
 protected:
  const char* Style() const override { return "Rosewood"; }
};

TEST_F(RosewoodTablePictures, AWholeTableInPlay) {
  const platform::Surface& picture = DrawAWholeTable("mjgame-table-rosewood");
  EXPECT_EQ(game.GetCurrentStyle(), "Rosewood");
  // The backs of the wall and of the other seats' standing tiles are rosewood red.
  EXPECT_GT(CountPixels(picture, IsBackRed), 25000);
  EXPECT_LT(CountPixels(picture, IsBackBlue), 5000);
}

}  // namespace
