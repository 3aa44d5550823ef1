// The periodic notice: a text the web host keeps at "/notify/game/<game id>.txt", fetched on a
// short thread of its own into a file of the temp folder and shown in the chat pane when it
// begins with "<notify>" (in any case). The frame keeps the jobs in a CNoticeDownloads list: one
// download at a time; a job leaves the list when its UM_NOTICE_READY has been handled; the list
// ends every download (at once, through the cancel wakeup) and joins its thread before it frees a
// job.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/http_get.h"
#include "platform/thread/sync.h"
#include "platform/window/window.h"

// Posted to the job's window when its download has ended (wParam the job).
inline constexpr UINT UM_NOTICE_READY = 0x9054;
// The most of a notice that is read (downloaded and read back from its file).
inline constexpr std::size_t NOTICE_MAX_BYTES = 64 * 1024;
// The mark a notice begins with.
inline constexpr char NOTICE_MARK[] = "<notify>";

struct NoticeJob {
  HWND window = nullptr;     // told when the download has ended
  std::atomic<int> done{0};  // 1 once the file holds an accepted notice
  std::string host;
  std::string path;
  std::string localFile;
  std::string failure;   // why nothing was written, for the log
  CSocketWakeup cancel;  // ends the download at once
  CThread thread;
};

// The body of a job's thread: fetches "http://" + host + "/" + path (the path begins with '/', so
// the address carries two after the host, as the web host has always been asked), writes an
// accepted notice to the local file, marks the job done, and posts UM_NOTICE_READY to the job's
// window when it still exists. A download that fails, or a text without the mark, writes nothing.
void NoticeDownloadThread(NoticeJob* job, const platform::HttpGetOptions& options);

class CNoticeDownloads {
 public:
  explicit CNoticeDownloads(platform::HttpGetOptions options = {});
  ~CNoticeDownloads();  // ends every download and frees the jobs
  CNoticeDownloads(const CNoticeDownloads&) = delete;
  CNoticeDownloads& operator=(const CNoticeDownloads&) = delete;

  // Starts a job on its thread; FALSE (nothing started) while another job is in the list.
  BOOL Start(HWND window, const std::string& host, const std::string& path, const std::string& localFile);
  // Handles a job's UM_NOTICE_READY: the notice as UTF-8 (read, at most NOTICE_MAX_BYTES, from its
  // file, which is deleted) when the job is done, else empty; the job leaves the list either way.
  // FALSE for a job that is not in the list.
  BOOL TakeReady(NoticeJob* job, std::string& text);
  // Ends every download and frees the jobs (the frame's destruction).
  void CancelAll();
  std::size_t Count() const;

 private:
  platform::HttpGetOptions m_options;
  std::vector<std::unique_ptr<NoticeJob>> m_jobs;
};
