#pragma once
// Two queries of one database at once, each on a connection of its own.

#include <functional>

#include "records/record_store.h"

namespace trainradio::records {

// Runs `aside` in a thread of its own while `here` runs in this one, and
// returns the first failure (`here`'s first). `aside` must use only `side`
// (a second store of the same database) and what no one else touches until
// this returns. `store` is opened first, so that only one connection ever
// brings the schema up to date. With `side` the same store as `store`,
// `aside` runs first and then `here`, both in this thread.
StoreStatus RunBeside(RecordStore& store, RecordStore& side, const std::function<StoreStatus()>& aside,
                      const std::function<StoreStatus()>& here);

}  // namespace trainradio::records
