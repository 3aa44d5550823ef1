// What the server link needs of the application and of the game object, as small interfaces that
// the application and the game implement (tests use fakes). The application registers itself
// once at start-up; the connection reaches it through GetGameApp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/types.h"

// Words of a player's 320-byte record that the enter-table record copies.
inline constexpr int PLAYER_RECORD_WORDS = 80;
// The machine id text: at most 31 characters and a NUL.
inline constexpr std::size_t MACHINE_ID_BYTES = 32;

// The game object, as the connection sees it.
class IMJGame {
 public:
  virtual ~IMJGame() = default;
  // Keeps the first 16 words of a request record that succeeded, under a notification id.
  virtual void RecordGameMessage(std::int32_t id, const void* record) = 0;
};

// The application object, as the connection sees it.
class IGameApp {
 public:
  virtual ~IGameApp() = default;
  // The four words of every request head, from the hall's command line.
  virtual std::int32_t GetUserId() const = 0;
  virtual std::int32_t GetRoomId() const = 0;
  virtual std::int32_t GetTableId() const = 0;
  virtual std::int32_t GetChairId() const = 0;
  virtual BOOL IsLookOn() const = 0;
  virtual std::int32_t GetGameId() const = 0;
  // The player's record as PLAYER_RECORD_WORDS words (table players first, then lookers-on), or
  // null when the user is not there.
  virtual const std::int32_t* FindPlayer(std::int32_t userId) const = 0;
  // The chair of that user, -1 when absent.
  virtual std::int32_t GetPlayerChair(std::int32_t userId) const = 0;
  virtual std::int32_t GetRoomWord73() const = 0;
  virtual std::int32_t GetRoomWord74() const = 0;
  virtual std::int32_t GetRoomWord76() const = 0;
  virtual std::int32_t GetRoomWord77() const = 0;
  virtual std::int32_t GetRoomWord78() const = 0;
  virtual std::int32_t GetRoomWord79() const = 0;
  virtual std::int32_t GetFlagWord() const = 0;
  virtual BOOL IsQuickCatch() const = 0;
  virtual std::int32_t GetVersionMajor() const { return 17; }
  virtual std::int32_t GetVersionMinor() const { return 0; }
  virtual void SetGameRunning(BOOL running) = 0;
  // The game-data block that the server's table data are copied into, and its capacity.
  virtual std::uint8_t* GetGameDataBuffer() = 0;
  virtual std::size_t GetGameDataCapacity() const = 0;
  virtual IMJGame* GetGame() = 0;
  // The network-failure road: tells the user and closes the program.
  virtual void OnNetworkError() = 0;
  // Writes the machine id text (at most 31 characters and a NUL) into a 32-byte buffer.
  virtual void GetMachineUniqueId(char* buffer) = 0;
  // The skin's ini file ([SKIN] Path of the game ini), which the wait dialog reads; empty for none.
  virtual std::string GetSkinPath() const { return {}; }
};

// The application object, or null before it registered.
IGameApp* GetGameApp();
// Registers the application object (null unregisters); tests install fakes this way.
void SetGameApp(IGameApp* app);
