// Services without UI grow here.
namespace halvenport::core {}
