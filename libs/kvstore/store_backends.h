#pragma once
// The two back ends of Store.

#include "store.h"

namespace kvsync {

std::unique_ptr<Store> openPostgres(const std::string& url, const Settings& settings,
                                    std::string& error, bool readOnly);
std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error, bool readOnly);

} // namespace kvsync
