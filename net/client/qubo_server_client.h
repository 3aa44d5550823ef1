// The game's own connection, the member of the application object: the Mahjong connection with
// the game's reply waits (10 seconds for the discard and the draw, the room rule for the rest).
// Result texts and the storing of table data are those of the classes below.
#pragma once

#include "net/client/mj_connection.h"

class CQuboServerClient : public CMJConnection {
 public:
  CQuboServerClient() = default;
  // Stops the worker while this object is whole, as the classes below do.
  ~CQuboServerClient() override { CGameConnection::Close(); }

  int GetRequestTimeout(std::int32_t id) const override {
    if (id == REQ_DISCARD || id == REQ_DRAW) return 10;
    return CMJConnection::GetRequestTimeout(id);
  }
};
