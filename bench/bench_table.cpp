// A table frame of the game: the generated pictures, the wall and four hand rows with melds
// (about 120 tile entities over the felt) at 1024 x 738. BM_TableFrame/n changes n hand records,
// lets the game lay every row again (the changed records get new entities, the others keep
// theirs) and composes the whole table; BM_TableFrameReference/n composes the same scene alone.
// The ratio of the two is what a change costs on top of the frame it has to be drawn in anyway.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "engine/scene/screen.h"
#include "mjgame/qubo_game.h"
#include "platform/base/path.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace {

class BenchGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
};

// A temporary program folder whose skins/ is the generated table art; removed at the end.
class ProgramFolder {
 public:
  ProgramFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_table_XXXXXX").string();
    m_path = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    std::error_code ignored;
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_path + "skins", ignored);
    m_scope = std::make_unique<platform::ScopedProgramDir>(m_path);
  }
  ~ProgramFolder() {
    m_scope.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }

 private:
  std::string m_path;
  std::unique_ptr<platform::ScopedProgramDir> m_scope;
};

// The table of a round in play: the wall with its indicator, four rows (own face up with a drawn
// tile, two hidden, one revealed) and a meld in each row.
class Table {
 public:
  Table() {
    host.chair = 0;
    host.gameData = &data;
    host.iniPath = "bench_table.ini";
    data.start[11] = 0;
    data.start[34] = 4;
    data.start[35] = -1;
    data.start[32] = 0;
    data.start[33] = 100;
    data.start[36] = 3;
    data.start[37] = 3;
    data.start[38] = 56;
    game.Init();
    game.InitScreen(nullptr, 1024, 738);
    game.LoadResources();
    game.SetSystemBarHeight(40);
    game.InitEntityTable();
    game.CreateTileControls();
    game.LayoutAllAreas();
    game.SetWallFromGameState();
    game.PaintWall();
    Deal(3, {0, 1, 49, 58, 4, 13, 5, 6, 72, 81, 108, 112, 113}, 1);
    Deal(0, std::vector<int>(13, 200), 2);
    Deal(1, std::vector<int>(13, 200), 2);
    Deal(2, {121, 128, 135, 24, 33, 37, 46, 55, 64, 73, 82, 91, 110}, 1);
    const std::int32_t own[11] = {0, 0, 0, 0, 2, 40, 49, 58, -1, 0, -1};
    const std::int32_t left[11] = {0, 0, 0, 1, 0, 44, 53, 62, 71, 0, 30};
    const std::int32_t across[11] = {0, 0, 0, 2, 3, 119, 126, 133, -1, 0, -1};
    const std::int32_t right[11] = {0, 0, 0, 3, 1, 114, 121, 128, -1, 0, -1};
    game.AddPungMeld(3, own);
    game.AddExposedKongMeld(0, left);
    game.AddPungMeld(1, across);
    game.AddPungMeld(2, right);
    Repaint();
  }
  ~Table() { game.Cleanup(); }

  // Records 1.. of a row hold the codes as hand tiles.
  void Deal(int p, const std::vector<int>& codes, int face) {
    for (int i = 1; i <= 13; ++i) {
      MJTileRecord& r = game.Hand(p, i);
      r.nUsed = i <= static_cast<int>(codes.size());
      r.nInHand = r.nUsed;
      r.nCode = r.nUsed ? codes[static_cast<std::size_t>(i - 1)] : 200;
      r.nFace = face;
    }
  }
  // The hand records that may change: the face-up rows' hand tiles.
  std::vector<MJTileRecord*> Changeable() {
    std::vector<MJTileRecord*> out;
    for (int p : {3, 2})
      for (int i = 0; i <= 13; ++i)
        if (game.Hand(p, i).nUsed && game.Hand(p, i).nInHand) out.push_back(&game.Hand(p, i));
    return out;
  }
  // The game lays every row again and the wall, as after a notification.
  void Repaint() {
    for (int p = 0; p < 4; ++p) game.ApplyHandData(p);
    game.PaintWall();
  }
  void Compose() {
    game.Engine().GetScreen()->InvalidateAll();
    game.Compose();
  }

  ProgramFolder folder;
  FakeGameHost host;
  KeptGameData data;
  BenchGame game;
};

void BM_TableFrame(benchmark::State& state) {
  Table table;
  std::vector<MJTileRecord*> records = table.Changeable();
  const int n = std::min(static_cast<int>(state.range(0)), static_cast<int>(records.size()));
  for (auto _ : state) {
    // n records change their code to another copy of the same kind: each needs a new entity.
    for (int k = 0; k < n; ++k) {
      MJTileRecord& r = *records[static_cast<std::size_t>(k)];
      r.nCode = r.nCode < 108 ? r.nCode / 36 * 36 + (r.nCode % 36 + 9) % 36 : 108 + (r.nCode - 108 + 7) % 28;
    }
    table.Repaint();
    table.Compose();
  }
  state.counters["changed"] = n;
}

void BM_TableFrameReference(benchmark::State& state) {
  Table table;
  for (auto _ : state) table.Compose();
  state.counters["changed"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_TableFrame)->Arg(1)->Arg(4)->Arg(14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrameReference)->Arg(1)->Arg(4)->Arg(14)->Unit(benchmark::kMicrosecond);
