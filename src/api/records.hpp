#pragma once

// Every reply record of the backend, the object storage's catalogue and version file.

#include "api/records/account.hpp"
#include "api/records/achievements.hpp"
#include "api/records/catalog.hpp"
#include "api/records/content.hpp"
#include "api/records/social_records.hpp"
#include "api/records/store.hpp"
