// The core's timed requests and Events: the incoming queue, its hand-over, the run with its due
// rule, finishing, cancelling, suspending and the teardown.
#include <utility>
#include <vector>

#include "engine/core/engine_core.h"

namespace {

// A deleted entity cancels its Applies up to this level; every request of the engine uses 2.
constexpr UINT kDeleteCancelLevel = 7;

DWORD Word(std::int32_t w) { return static_cast<DWORD>(w); }

// Answers "finished" at the first step: an Apply requested without a callback is a plain delay
// that exists for its completion command, its successor or its owner deletion.
int FinishAtOnce(Entity*, ApplyParams*, ApplyHost*, DWORD) { return 1; }

// The place a finished record left in the active list during a walk: every request has a callback.
bool IsHole(const Apply& a) { return a.callback == nullptr; }

}  // namespace

ApplyParams EngineCore::MakeApplyParams(int interval, UINT c1, void* c2, UINT c3) const {
  return ::MakeApplyParams(m_clock.Now(), interval, c1, c2, c3);
}

UINT EngineCore::RequestApply(UINT ownerId, const ApplyParams& params, ApplyCallback callback, UINT tag,
                              UINT flags, UINT startWord, UINT level) {
  if (ownerId != 0) {
    const Entity* owner = FindEntity(ownerId);
    if (!owner || owner->GetLayer() == -1) return 0;
  }
  Apply apply;
  apply.id = NextApplyId();
  apply.flags = flags;
  apply.params = params;
  apply.ownerId = ownerId;
  apply.callback = callback ? callback : FinishAtOnce;
  apply.tag = tag;
  apply.startWord = startWord;
  apply.level = level;
  m_incoming.emplace_back(apply);
  return apply.id;
}

UINT EngineCore::RequestApplyEx(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag,
                                UINT flags, UINT startWord, UINT level) {
  if (!params || tag > m_lastEventId) return 0;  // a tag from the future links to nothing
  return RequestApply(ownerId, *params, callback, tag, flags, startWord, level);
}

int EngineCore::PostEvent(const Event& event) {
  m_incoming.emplace_back(event);
  return static_cast<int>(m_incoming.size());
}

Apply* EngineCore::FindActive(UINT id) {
  if (id == 0) return nullptr;
  for (Apply& a : m_active)
    if (a.id == id) return &a;
  return nullptr;
}

const Apply* EngineCore::FindApply(UINT id) const { return const_cast<EngineCore*>(this)->FindActive(id); }

bool EngineCore::HasRunningApplies() const {
  if (!m_incoming.empty()) return true;
  for (const Apply& a : m_active)
    if (!IsHole(a) && (a.id == 0 || !a.suspended)) return true;
  return false;
}

int EngineCore::HasApplyWithContext(UINT tag) const {
  for (const Apply& a : m_active)
    if (a.id != 0 && a.tag == tag) return 1;
  return 0;
}

void EngineCore::RestartTiming(Apply& apply) {
  apply.suspended = 0;
  // An Apply that has stepped before keeps its start time; one that never stepped starts now.
  if (apply.params.w[ApplyParams::kStartTime] == apply.params.w[ApplyParams::kStepBase])
    apply.params.w[ApplyParams::kStartTime] = static_cast<std::int32_t>(m_now);
  apply.params.w[ApplyParams::kStepBase] = static_cast<std::int32_t>(m_now);
}

Apply* EngineCore::FindPending(UINT id) {
  if (id == 0) return nullptr;
  for (auto& record : m_incoming)
    if (Apply* a = std::get_if<Apply>(&record); a && a->id == id) return a;
  return nullptr;
}

int EngineCore::RestartApply(UINT id) {
  if (Apply* apply = FindActive(id)) {
    RestartTiming(*apply);
    return 1;
  }
  // Not taken in yet: without its start word it is taken in running.
  Apply* pending = FindPending(id);
  if (!pending) return 0;
  pending->startWord = 0;
  RestartTiming(*pending);
  return 1;
}

int EngineCore::RestartApplyWithFlag(UINT id, UINT flags) {
  if (!RestartApply(id)) return 0;
  FindActive(id)->flags |= flags & APPLY_CHAIN_HEAD;
  return 1;
}

UINT EngineCore::SuspendApply(UINT id, UINT resume) {
  Apply* apply = FindActive(id);
  if (apply) {
    apply->suspended = 1;
  } else if (!(apply = FindPending(id))) {
    return 0;
  }
  // A pending Apply with a start word is handed over suspended.
  apply->startWord = resume ? resume : apply->id;
  return apply->startWord;
}

int EngineCore::RestartAppliesOfOwner(UINT entityId) {
  int n = 0;
  for (Apply& a : m_active) {
    if (a.id == 0 || a.ownerId != entityId || entityId == 0) continue;
    RestartTiming(a);
    ++n;
  }
  return n;
}

int EngineCore::SuspendAppliesOfOwner(UINT entityId, UINT resume) {
  int n = 0;
  for (Apply& a : m_active) {
    if (a.id == 0 || a.ownerId != entityId || entityId == 0) continue;
    a.suspended = 1;
    a.startWord = resume ? resume : a.id;
    ++n;
  }
  return n;
}

void EngineCore::CancelApply(Apply& apply, UINT how) {
  apply.id = 0;
  how &= 0xFF;
  if (how == 0) return;  // the completion command still fires when the Apply is finished
  if (how == CANCEL_FREE_ARG) FreeArgBlock(apply.params.completion.arg);
  apply.params.completion = SystemCallback{};
}

void EngineCore::CancelEntityApplies(UINT entityId) {
  if (entityId == 0) return;
  for (Apply& a : m_active)
    if (a.id != 0 && a.ownerId == entityId && a.level <= kDeleteCancelLevel)
      CancelApply(a, CANCEL_KEEP_COMMAND);
  // Requests not handed over yet are cancelled too: they become active at the next hand-over
  // only to be finished without their callback.
  for (auto& record : m_incoming)
    if (Apply* a = std::get_if<Apply>(&record))
      if (a->id != 0 && a->ownerId == entityId && a->level <= kDeleteCancelLevel)
        CancelApply(*a, CANCEL_KEEP_COMMAND);
}

void EngineCore::HandleEvent(const Event& e) {
  switch (e.type) {
    case EVENT_RESTART_OWNER:
      RestartAppliesOfOwner(e.target);
      break;
    case EVENT_CANCEL:
      if (e.target != 0) {
        if (Apply* a = FindActive(e.target); a && a->level <= e.level) CancelApply(*a, e.how);
      } else if (e.tag != 0) {
        for (Apply& a : m_active)
          if (a.id != 0 && a.tag == e.tag && a.level <= e.level) CancelApply(a, e.how);
      }
      break;
    case EVENT_CANCEL_OWNER:
      for (Apply& a : m_active)
        if (a.id != 0 && e.target != 0 && a.ownerId == e.target && a.level <= e.level) CancelApply(a, e.how);
      break;
    case EVENT_SUSPEND_OWNER:
      SuspendAppliesOfOwner(e.target, e.value);
      break;
    case EVENT_SUSPEND:
      SuspendApply(e.target, e.value);
      break;
    default:
      break;  // the reserved group types are never posted
  }
}

void EngineCore::HandOver() {
  // Records are taken in arrival order; an Event acts on what was handed over before it, so a
  // cancel followed by a new request in the same frame leaves the new request alive.
  std::vector<std::variant<Apply, Event>> incoming;
  incoming.swap(m_incoming);
  for (auto& record : incoming) {
    if (const Event* e = std::get_if<Event>(&record)) {
      HandleEvent(*e);
      continue;
    }
    Apply& apply = std::get<Apply>(record);
    bool chained = false;
    if (apply.tag != 0 && apply.id != 0) {
      for (Apply& a : m_active) {
        if (a.id != 0 && a.tag == apply.tag && a.successor == 0) {
          a.successor = apply.id;
          chained = true;
          break;
        }
      }
      if (!chained) apply.flags |= APPLY_CHAIN_HEAD;
    }
    if (chained || apply.startWord != 0) apply.suspended = 1;
    m_active.push_back(std::move(apply));
  }
}

void EngineCore::FinishApply(const Apply& apply, bool fire, bool deleteOwner) {
  if (fire && apply.params.completion.command != 0) FireControlCommand(apply.params.completion, 0);
  if (apply.successor != 0) RestartApplyWithFlag(apply.successor, apply.flags);
  if (apply.params.freeBlock != 0 && apply.params.block) FreeArgBlock(apply.params.block);
  // The owner is looked up by id: the completion command may have deleted it already. The
  // deletion is the full one, so the owner's other Applies are cancelled and its modal item
  // popped.
  if (deleteOwner && (apply.flags & APPLY_DELETE_OWNER) && apply.ownerId != 0 && FindEntity(apply.ownerId))
    DeleteEntity(apply.ownerId);
}

int EngineCore::RunApplies() {
  if (m_walking) return m_active.empty() ? 0 : 1;  // a command delivered inside the run: no nested run
  m_now = m_clock.Update();
  HandOver();
  if (m_active.empty()) return 0;
  // While walking, the list only changes in place (requests wait in the incoming queue), so an
  // index stays valid across a callback or a delivered command.
  m_walking = true;
  for (std::size_t i = 0; i < m_active.size(); ++i) {
    Apply& a = m_active[i];
    bool finished = a.id == 0;
    if (!finished) {
      if (a.suspended) continue;
      // Due once an interval has passed since the last step; a late run makes one step only.
      if (m_now - Word(a.params.w[ApplyParams::kStepBase]) < Word(a.params.w[ApplyParams::kInterval]))
        continue;
      a.params.w[ApplyParams::kStepBase] = static_cast<std::int32_t>(m_now);
      Entity* owner = nullptr;
      if (a.ownerId != 0 && !(owner = FindEntity(a.ownerId))) {
        CancelApply(a, CANCEL_KEEP_COMMAND);  // the owner went without telling the queue
        finished = true;
      } else {
        finished = a.callback(owner, &a.params, this, m_now) != 0;
      }
    }
    if (!finished) continue;
    // The record leaves the list before its completion runs, as a hole that no lookup finds; the
    // holes are closed in one pass after the walk (closing each at once moved the rest of the
    // list each time, which made a frame that finishes thousands of Applies take seconds).
    Apply done = std::exchange(m_active[i], Apply{});
    ++m_holes;
    FinishApply(done, true, true);
  }
  std::erase_if(m_active, [](const Apply& a) { return IsHole(a); });
  m_holes = 0;
  m_walking = false;
  return 1;
}

void EngineCore::ClearApplies() {
  if (m_walking) {
    // Torn down from inside the run: the walk finishes everything, firing nothing and deleting
    // no owner.
    for (Apply& a : m_active) {
      a.id = 0;
      a.flags &= ~APPLY_DELETE_OWNER;
      a.params.completion = SystemCallback{};
    }
    m_incoming.clear();
    return;
  }
  HandOver();
  m_walking = true;
  // Each record leaves the list (a hole) before it is finished, in order; the list is emptied at
  // the end.
  for (Apply& a : m_active) {
    Apply done = std::exchange(a, Apply{});
    ++m_holes;
    FinishApply(done, false, false);
  }
  m_active.clear();
  m_holes = 0;
  m_walking = false;
}
