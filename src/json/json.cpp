// The JSON reader and writer grow here.
namespace halvenport::json {}
