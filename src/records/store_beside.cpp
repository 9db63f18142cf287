/*
 * Runs two callbacks against one database, at once when given two stores, and folds their two
 * statuses into one.
 */
#include "records/store_beside.h"

#include <future>

namespace trainradio::records {

StoreStatus RunBeside(RecordStore& store, RecordStore& side, const std::function<StoreStatus()>& aside,
                      const std::function<StoreStatus()>& here) {
  if (&side == &store) {
    StoreStatus status = aside();
    return status.ok() ? here() : status;
  }
  if (StoreStatus status = store.Open(); !status.ok()) return status;
  std::future<StoreStatus> apart = std::async(std::launch::async, aside);
  const StoreStatus status = here();
  // Waiting here even after `here` failed keeps `aside` from outliving the call.
  const StoreStatus other = apart.get();
  return status.ok() ? other : status;
}

}  // namespace trainradio::records
