#include "app/services.hpp"

namespace halvenport::handlers {

// Every area of the launcher now fills its own members; this build has no placeholders left.
Services Services::placeholders() {
    return {};
}

}  // namespace halvenport::handlers
