// Backend records and request functions grow here.
namespace halvenport::api {}
