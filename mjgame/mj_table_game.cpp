/*
 * Takes the commands the engine queues for the table and sorts them by number range into handlers
 * for the round's opening, the tiles, the bar buttons and the engine's own events. The handlers
 * mostly pass the work on to other methods of the table and share a little state, such as
 * m_opening, m_autoPlay and the flying tile. What a handler returns goes back through OnCommand
 * and decides whether the argument block may be freed. The rest gives checked access to the tile
 * records, finds the control under the mouse, and at shutdown frees the dice frame tables and
 * saves two settings.
 */
#include "mjgame/mj_table_game.h"

#include <cstdio>

#include "engine/core/mouse_input.h"
#include "engine/scene/entity.h"
#include "mjgame/mj_bar_control.h"
#include "platform/base/profile.h"

CMJTableGame::CMJTableGame() {
  m_timer10 = 0;
  m_timer11 = 0;
  m_viewKind = 2;
  ZeroAreas();
  SetTileDimensions(FALSE);
}

CMJTableGame::~CMJTableGame() {
  // The frame tables belong to the game; OnDestroy frees them when the engine shuts down, this
  // covers a game that never ran one.
  for (AnimationDesc& d : m_diceAnims) {
    // After OnDestroy the pointer is already null and this delete does nothing, so the two may run
    // one after the other.
    delete[] d.frames;
    d.frames = nullptr;
  }
}

// The caller gets a pointer into the table's own arrays, so a write through it changes the table.
// Hand and meld share one row per seat: the same seat and index give the same record for either
// kind.
MJTileRecord* CMJTableGame::GetTileRecord(int kind, int seat, int index) {
  const bool seatOk = seat >= 0 && seat < MJ_SEATS;
  switch (kind) {
    case MJ_AREA_WALL:
      return index >= 0 && index < MJ_WALL_RECORDS ? &m_wall[index] : nullptr;
    case MJ_AREA_HAND:
    case MJ_AREA_MELD:
      return seatOk && index >= 0 && index < MJ_HAND_ROW_RECORDS ? &m_hand[seat][index] : nullptr;
    case MJ_AREA_FLOWER:
      return seatOk && index >= 0 && index < MJ_FLOWER_ROW_RECORDS ? &m_flower[seat][index] : nullptr;
    case MJ_AREA_DISCARD:
      return seatOk && index >= 0 && index < MJ_DISCARD_ROW_RECORDS ? &m_discard[seat][index] : nullptr;
    case MJ_AREA_OUT_TILE:
      return seatOk ? &m_outTile[seat] : nullptr;
    default:
      return nullptr;
  }
}

void CMJGame::GetSoundFolder(std::string& out, int seat) {
  const CMJGameHost* host = GetMJGameHost();
  out = host ? host->GetSeatVoiceFolder(seat) : std::string();
}

void CMJTableGame::OnDestroy() {
  // Done before the ini is looked at, because the early return below must not skip it.
  for (AnimationDesc& d : m_diceAnims) {
    delete[] d.frames;
    d.frames = nullptr;
    d.frameCount = 0;
  }
  const CMJGameHost* host = GetMJGameHost();
  const char* ini = host ? host->GetGameIniPath() : nullptr;
  if (!ini || !*ini) {
    Log("table game: no game ini to keep the skin and music settings in");
    return;
  }
  // Large enough for any 32-bit value: "-2147483648" takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", m_skinStyle);
  if (!WritePrivateProfileStringA("SKIN", "Default", text, ini))
    Log("table game: the game ini cannot be written");
  std::snprintf(text, sizeof text, "%d", m_musicOn);
  WritePrivateProfileStringA("GAMESET", "Music", text, ini);
}

// --- Command dispatch ---------------------------------------------------------------------------

int CMJTableGame::OnCommand(UINT command, void* arg, UINT target) {
  // The ranges don't overlap, so the order of the tests is free. A new command must be numbered
  // inside its handler's range: CTL_SORT_SHOWN (210056) reaches OnEngineCommand, while CTL_QUIT
  // (210060) lies past the last range and goes to OnCommandDefault.
  if (command >= 210001 && command <= 210007) return OnAnimationCommand(command, arg, target);
  if (command >= CTL_TILE_FIRST && command <= CTL_TILE_LAST) return OnTileControlEvent(command, arg, target);
  if (command >= CTL_START && command <= 210036) return OnSystemBarEvent(command, arg, target);
  if (command >= 210037 && command <= 210059) return OnEngineCommand(command, arg, target);
  return OnCommandDefault(command, arg, target);
}

namespace {

// Word 0 of a command's argument block; -1 without a block.
int ArgWord0(const void* arg) { return arg ? static_cast<const std::int32_t*>(arg)[0] : -1; }

void ChatLine(const char* text) {
  if (ChatLineSink sink = GetChatLineSink()) sink(text);
}

}  // namespace

// Each case starts or finishes one stage of the opening. The cut test covers 210002 to 210006 and
// still answers 1, so a dropped command's argument is released like a handled one's.
int CMJTableGame::OnAnimationCommand(UINT command, void* arg, UINT /*target*/) {
  // The opening ended at once by a move: what of it was still on its way is dropped.
  if (m_opening == kOpeningCut && command >= CTL_DICE_DONE && command <= CTL_DEAL_FINISH) return 1;
  switch (command) {
    case CTL_DICE_DONE:
      PlayDealAnimationFwd();
      break;
    case CTL_DEAL_SEAT_DONE:
      // The argument's first word is the view to paint. Without a block ArgWord0 would give -1,
      // which is no seat, hence the test.
      if (arg) PaintSeatHandWithSound(ArgWord0(arg));
      break;
    case CTL_DEAL_STEP:
      DealAnimationStep();
      break;
    case CTL_DEAL_AREAS_DONE:
      if (arg) ShowFlowersWithSound(ArgWord0(arg));
      break;
    case CTL_DEAL_FINISH:
      // Cleared first, so that FinishDealSequence already runs with the opening over.
      m_opening = kOpeningNone;
      UnloadMomentPictures();  // the dice have gone, and a win sign of the last round with them
      FinishDealSequence();
      break;
    default:
      break;
  }
  return 1;
}

// 210036 also arrives here, but lies past CTL_SCREENSHOT: it matches no case and leaves automatic
// play as it is.
int CMJTableGame::OnSystemBarEvent(UINT command, void* arg, UINT /*target*/) {
  // Any button the player presses ends automatic play; the bar arrow's hover is no press.
  if (command >= CTL_START && command <= CTL_SCREENSHOT && command != CTL_BAR_ARROW) m_autoPlay = 0;
  switch (command) {
    case CTL_START:
      OnStartButton();
      break;
    case CTL_LOOKON_ASK:
      RequestLookOn();
      break;
    case CTL_CHOW:
      OnChowButton();
      break;
    case CTL_PUNG:
      OnPungButton();
      break;
    case CTL_KONG:
      OnKongButton();
      break;
    case CTL_WIN:
      OnWinButton();
      break;
    case CTL_PASS:
      OnPassButton();
      break;
    case CTL_MUSIC:
      ToggleMusic();
      break;
    case CTL_SKIN_STYLE:
      NextSkinStyle();
      break;
    case CTL_SORT:
      SortOwnHand();
      break;
    case CTL_AUTOPLAY:
    case CTL_AUTOPLAY + 1:
    case CTL_AUTOPLAY + 2:
      ToggleAutoPlay();
      break;
    case CTL_BAR_ARROW:
      PlaySoundRes(SND_BAR, 1);
      // The control may have gone since the command was queued; then only the sound is played.
      if (ControlRecord* record = ControlOfArg(arg)) {
        record->entity->SetBlend(1.0);
        record->entity->Redraw();
      }
      break;
    case CTL_SCREENSHOT:
      SaveScreenshot();
      break;
    default:
      break;
  }
  return 1;
}

int CMJTableGame::OnEngineCommand(UINT command, void* arg, UINT /*target*/) {
  switch (command) {
    case CTL_CLOCK_STEP:
      TC_Moveing(arg);
      return 0;  // the step list stays in use
    case CTL_PANEL_SLID_IN:
      OnPanelSlidIn();
      return 1;
    case CTL_PANEL_HIDE:
    case CTL_PANEL_SHOW: {
      Entity* panel = m_slidingPanel ? m_slidingPanel->entity : nullptr;
      const bool over = IsMouseOverEntity(panel) != 0;
      // Acts only when the mouse position and the hidden flag both call for a change, so a
      // repeated command does not start the same slide again.
      if (command == CTL_PANEL_HIDE && over && !m_slidingPanelHidden) HideSlidingPanel();
      if (command == CTL_PANEL_SHOW && !over && m_slidingPanelHidden) ShowSlidingPanel();
      return 1;
    }
    case CTL_MOUSE_LEAVE:
      SetSystemCursor(CURSOR_ARROW);
      return 1;
    case CTL_BAR_HOVER: {
      // The button's tooltip as it is now; a button gone meanwhile shows nothing.
      const ControlRecord* record = m_engine.FindControl(BarHoverControlId(arg));
      // The owner is tested by its real type, since a control that is no bar button has no tooltip
      // to show.
      if (const auto* bar = record ? dynamic_cast<const CMJBarControl*>(record->owner) : nullptr)
        UpdateBarText(bar->GetTooltip().c_str());
      return 0;
    }
    case CTL_BAR_HOVER_END:
      if (m_barText) {
        m_barText->Hide();
        m_barText->Redraw();
      }
      return 0;
    case CTL_DEBUG_MOUSE: {
      const std::int32_t* state = GetMouseState();
      char text[32];
      std::snprintf(text, sizeof text, "%d\r\n", state ? state[MouseInput::kFlags] : 0);
      ChatLine(text);
      return 1;
    }
    case CTL_DRAWN_TILE_SHOWN:
      // The flying tile goes before the row is laid, so the drawn tile is not seen twice. Record 0
      // of the own row is the drawn tile's place.
      if (m_flyingTile) {
        m_flyingTile->Hide();
        m_flyingTile->Redraw();
      }
      ApplyHandData(3);
      if (QueryIsWild(m_hand[3][0].nCode) && GetWildRuleSwitch()) MarkWildDrawnTile();
      return 1;
    case CTL_OWN_DISCARD_SHOWN:
      if (m_flyingTile) {
        m_flyingTile->Hide();
        m_flyingTile->Redraw();
      }
      // The discard appears at its place as the flying tile vanishes, then its voice is played and
      // the own row is laid again.
      PaintOutTile(3);
      PlayTileSound(3, m_outTile[3].nCode);
      ApplyHandData(3);
      return 1;
    case CTL_SORT_SHOWN:
      // The sort waits for this command, which comes when the sparkle has run. With a drawn tile
      // the range starts at 0 and takes it in; without one it starts at 1, leaving the empty
      // record 0 out.
      SortHandTiles(m_hand[3], HasDrawnTile(3) ? 0 : 1, GetLastHandIndex(3));
      ApplyHandData(3);
      if (m_sortSparkle) FadeEntity(m_sortSparkle, -0.05, 0.0, m_sortSparkleApply, 0, 0, nullptr, 0, 0);
      return 1;
    case CTL_OWN_HAND_REFRESH:
      ApplyHandData(3);
      return 1;
    case CTL_DRAWN_TILE_CLEAR:
      // ApplyHandData gives an entity only to records that have none, so the drawn tile must lose
      // its own first to be shown afresh.
      UnbindRecord(&m_hand[3][0]);
      ApplyHandData(3);
      return 0;
    default:
      // Each debug command owns four numbers: 210040 to 210043 write one text, 210044 to 210047
      // the other. Unused numbers of the range, such as 210059, end here too and do nothing.
      if (command >= CTL_DEBUG_111 && command < CTL_DEBUG_111 + 4) ChatLine("111\r\n");
      if (command >= CTL_DEBUG_222 && command < CTL_DEBUG_222 + 4) ChatLine("222\r\n");
      return 1;
  }
}

void CMJTableGame::SetupMouseEvents() {
  MouseInput* input = GetMouseInput();
  if (!input || !input->GetRecord()) return;
  input->GetRecord()->SetEventCommand(MEV_LEAVE, CTL_MOUSE_LEAVE);
  input->SetHoverDelay(500);
}

// Goes from the control's id to its record and then to its entity, and gives null if any of them
// is missing, so a caller may use record->entity without a test.
ControlRecord* CMJTableGame::ControlOfArg(void* arg) {
  if (!arg) return nullptr;
  const UINT id = static_cast<UINT>(static_cast<const std::int32_t*>(arg)[MouseInput::kHoveredControl]);
  ControlRecord* record = m_engine.FindControl(id);
  if (!record || !record->entityId) return nullptr;
  // Looked up again by id at each call, because the pointer kept in the record may belong to an
  // entity that has since been deleted.
  record->entity = m_engine.FindEntity(record->entityId);
  return record->entity ? record : nullptr;
}

POINT CMJTableGame::MousePosition() const {
  const std::int32_t* state = GetMouseState();
  return state ? POINT{state[MouseInput::kX], state[MouseInput::kY]} : POINT{0, 0};
}
