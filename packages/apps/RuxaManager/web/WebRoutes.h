// What ruxa-web answers: the settings (the show document, a change), their export and import,
// and the mask folder, each through the same service and checks as ruxacfg.
#ifndef TOLVEK_WEB_ROUTES_H
#define TOLVEK_WEB_ROUTES_H

#include <string>
#include <vector>

#include "LockFile.h"
#include "RuxaApp.h"
#include "RuxaSettingsLock.h"
#include "WebHttp.h"

namespace tolvek {

// Answers one request, once webAdmit has let it in; its body is read (at most kWebMaxBody) only for
// a route that takes one, from `bodyFd`.
WebResponse webAnswer(WebRequest& request, int bodyFd);

// Why the settings lock was not taken, for a 503 answer: who holds it, a reader or a change,
// and that trying again may succeed; or what is wrong with the lock.
std::string webLockRefusal(const LockResult& lock);

// For a request that holds the settings lock and works on the service itself (the mask folder,
// the state actions): a change that an earlier run left half made is undone first, as every
// front end does. Its lines go to the server's log and its keys to `undone`, for the answer's
// "recovered"; false when it could not be undone.
bool webSettle(RuxaApp& app, RuxaSettingsLock& lock, bool shared, std::vector<std::string>& undone);

// The mask folder: its files with their kinds and choices; an upload; a deletion.
WebResponse webListMasks();
WebResponse webPutMask(const std::string& name, const std::string& body);
WebResponse webDeleteMask(const std::string& name);

}  // namespace tolvek

#endif
