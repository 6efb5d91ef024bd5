// The storage routes: their request bodies and answers.
#pragma once

#include "server/http.hpp"

namespace pravik::server {

Result opState(Request&);       // /api/state
Result opAccept(Request&);      // /api/accept
Result opDraft(Request&);       // /api/draft
Result opData(Request&);        // /api/data
Result opRev(Request&);         // /api/rev
Result opPlan(Request&);        // /api/plan
Result opSettings(Request&);    // /api/settings
Result opBank(Request&);        // /api/bank
Result opHistory(Request&);     // /api/history
Result opHistoryRead(Request&); // /api/historyread
Result opBackups(Request&);     // /api/backups
Result opBackupRead(Request&);  // /api/backupread
Result opBackupFile(Request&);  // /api/backupfile
Result opCsv(Request&);         // /api/csv
Result opFolder(Request&);      // /api/folder
Result opAdseen(Request&);      // /api/adseen

}  // namespace pravik::server
