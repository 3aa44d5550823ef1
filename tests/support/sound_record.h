// The system player's requests while the record lives (the sound layer's observer), and which of
// the program's embedded sounds they played, whether named by number or handed in as bytes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/resources/resource_table.h"
#include "platform/sound/sound.h"

namespace testsupport {

class SoundRecord {
 public:
  using Source = platform::SoundRequest::Source;

  SoundRecord() {
    platform::SetSoundObserver([this](const platform::SoundRequest& request) {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
    });
  }
  ~SoundRecord() { platform::SetSoundObserver(nullptr); }
  SoundRecord(const SoundRecord&) = delete;
  SoundRecord& operator=(const SoundRecord&) = delete;

  std::vector<platform::SoundRequest> Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  // The numbers of the program's sounds that were played, in order (failed requests left out).
  std::vector<int> PlayedIds() const {
    std::vector<int> ids;
    for (const platform::SoundRequest& r : Requests()) {
      const int id = EmbeddedId(r);
      if (r.played && id != 0) ids.push_back(id);
    }
    return ids;
  }
  // The numbers of the program's sounds asked for, in order, whether or not they could start (a
  // sound asked not to cut in does not start while another plays).
  std::vector<int> RequestedIds() const {
    std::vector<int> ids;
    for (const platform::SoundRequest& r : Requests()) ids.push_back(EmbeddedId(r));
    return ids;
  }
  // Every sound asked for, in order, whether or not it could start: a sound of the program by its
  // number, a file by its name as given. (Under a fake clock a synchronous sound returns at once, so a voice
  // that may not cut in can find the device still busy with it.)
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const platform::SoundRequest& r : Requests()) {
      if (r.source == Source::kStop) continue;
      const int id = EmbeddedId(r);
      asked.push_back(id != 0 ? std::to_string(id) : r.file);
    }
    return asked;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
  }

  // The number of the program's sound that the request names or hands in as bytes; 0 for none.
  static int EmbeddedId(const platform::SoundRequest& r) {
    if (r.source == Source::kResource) return r.resourceId;
    if (r.source != Source::kMemory) return 0;
    for (std::size_t i = 0; i < qubo_program_resource_count; ++i) {
      if (qubo_program_resources[i].data == r.bytes) return qubo_program_resources[i].id;
    }
    return 0;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<platform::SoundRequest> m_requests;
};

}  // namespace testsupport
