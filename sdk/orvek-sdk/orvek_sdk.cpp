// The SDK library games link grows here.
namespace orvek {}
