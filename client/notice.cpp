#include "client/notice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/base/path.h"
#include "platform/base/text.h"

namespace {

bool BeginsWithMark(const std::string& text) {
  const std::size_t n = sizeof NOTICE_MARK - 1;
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != NOTICE_MARK[i]) return false;
  }
  return true;
}

}  // namespace

void NoticeDownloadThread(NoticeJob* job, const platform::HttpGetOptions& options) {
  platform::HttpGetOptions own = options;
  own.cancel = &job->cancel;
  own.maxBodyBytes = std::min(own.maxBodyBytes, NOTICE_MAX_BYTES);
  platform::CHttpGet get(own);
  std::string body;
  if (get.Open("http://" + job->host + "/" + job->path)) {
    char piece[1023];
    for (;;) {
      const int n = get.Read(piece, sizeof piece);
      if (n <= 0) {
        if (n < 0) body.clear();
        break;
      }
      body.append(piece, static_cast<std::size_t>(n));
    }
  }
  if (get.GetError() != platform::HttpError::kNone) {
    job->failure = get.GetErrorText();
  } else if (!BeginsWithMark(body)) {
    job->failure = "no notice mark";
  } else if (!platform::WriteFileAtomic(job->localFile, body)) {
    job->failure = "cannot write " + job->localFile;
  } else {
    job->done = 1;
  }
  if (IsWindow(job->window)) PostMessage(job->window, UM_NOTICE_READY, reinterpret_cast<WPARAM>(job), 0);
}

CNoticeDownloads::CNoticeDownloads(platform::HttpGetOptions options) : m_options(options) {}

CNoticeDownloads::~CNoticeDownloads() { CancelAll(); }

BOOL CNoticeDownloads::Start(HWND window, const std::string& host, const std::string& path,
                             const std::string& localFile) {
  // One at a time: timer 2 would otherwise start writers of the same file on top of each other.
  if (!m_jobs.empty()) return FALSE;
  auto job = std::make_unique<NoticeJob>();
  job->window = window;
  job->host = host;
  job->path = path;
  job->localFile = localFile;
  NoticeJob* raw = job.get();
  const platform::HttpGetOptions options = m_options;
  if (!raw->thread.Start([raw, options] { NoticeDownloadThread(raw, options); })) return FALSE;
  m_jobs.push_back(std::move(job));
  return TRUE;
}

BOOL CNoticeDownloads::TakeReady(NoticeJob* job, std::string& text) {
  text.clear();
  for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
    if (it->get() != job) continue;
    job->thread.Join();  // it posted as its last step
    if (job->done) {
      // One byte past the cap is read, no more: enough to see that the file goes on and where its
      // last whole character ends.
      const auto bytes = platform::ReadFileBytes(job->localFile, NOTICE_MAX_BYTES + 1);
      platform::RemoveFile(job->localFile);
      if (bytes) {
        // A file grown past the cap since it was written is cut at a character of its encoding,
        // judged on the part that is kept (what lies past the cap may be anything).
        std::string_view raw(*bytes);
        if (raw.size() > NOTICE_MAX_BYTES) {
          const std::size_t utf8 = platform::Utf8PrefixLength(raw, NOTICE_MAX_BYTES);
          raw = raw.substr(0, platform::IsValidUtf8(raw.substr(0, utf8))
                                  ? utf8
                                  : platform::GbkPrefixLength(raw, NOTICE_MAX_BYTES));
        }
        text = platform::DecodeTextFile(raw);
      }
    }
    m_jobs.erase(it);
    return TRUE;
  }
  return FALSE;
}

void CNoticeDownloads::CancelAll() {
  for (auto& job : m_jobs) job->cancel.Set();
  for (auto& job : m_jobs) job->thread.Join();
  m_jobs.clear();
}

std::size_t CNoticeDownloads::Count() const { return m_jobs.size(); }
