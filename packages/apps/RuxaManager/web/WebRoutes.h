// What ruxa-web answers: the settings (the show document, a change), their export and import,
// and the mask folder, each through the same service and checks as ruxacfg.
#ifndef TOLVEK_WEB_ROUTES_H
#define TOLVEK_WEB_ROUTES_H

#include <string>

#include "LockFile.h"
#include "WebHttp.h"

namespace tolvek {

// Answers one request, once webAdmit has let it in; its body is read (at most kWebMaxBody) only for
// a route that takes one, from `bodyFd`.
WebResponse webAnswer(WebRequest& request, int bodyFd);

// Why the settings lock was not taken, for a 503 answer: who holds it, a reader or a change,
// and that trying again may succeed; or what is wrong with the lock.
std::string webLockRefusal(const LockResult& lock);

// The mask folder: its files with their kinds and choices; an upload; a deletion.
WebResponse webListMasks();
WebResponse webPutMask(const std::string& name, const std::string& body);
WebResponse webDeleteMask(const std::string& name);

}  // namespace tolvek

#endif
