// A game connection that sends nothing: every request is kept (id and record bytes) and answered
// from a table of codes and reply words the test sets (RC_OK with no data by default), so the own
// moves run their whole road without a server.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/client/game_ids.h"
#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"

class ScriptedConnection : public CMJConnection {
 public:
  struct Answer {
    std::int32_t code = RC_OK;
    std::vector<std::int32_t> words;  // the reply's data, little-endian words
  };
  struct Sent {
    std::int32_t id;
    std::vector<std::uint8_t> record;
    std::int32_t Word(int n) const {
      if (record.size() < 4 * static_cast<std::size_t>(n + 1)) return -1;
      platform::ByteReader r(record.data(), record.size());
      r.Skip(4 * static_cast<std::size_t>(n));
      return r.I32();
    }
  };

  BOOL Request(std::string& text, const GameRequest& request, GameReply& reply) override {
    const auto* bytes = static_cast<const std::uint8_t*>(request.record);
    sent.push_back({request.id, bytes ? std::vector<std::uint8_t>(bytes, bytes + request.bytes)
                                      : std::vector<std::uint8_t>()});
    if (onRequest) onRequest(request.id);
    text.clear();
    const auto it = answers.find(request.id);
    const Answer answer = it != answers.end() ? it->second : Answer{};
    reply.code = answer.code;
    reply.data.clear();
    for (std::int32_t w : answer.words)
      for (int b = 0; b < 4; ++b)
        reply.data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * b)));
    return TRUE;
  }

  // The ids sent since the last call.
  std::vector<std::int32_t> TakeIds() {
    std::vector<std::int32_t> ids;
    for (const Sent& s : sent) ids.push_back(s.id);
    sent.clear();
    return ids;
  }

  std::map<std::int32_t, Answer> answers;
  std::vector<Sent> sent;
  // Told each request's id as it goes (a test's journal).
  std::function<void(std::int32_t)> onRequest;
};
