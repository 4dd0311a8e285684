// Version of the virtual PC layer, shown by the demo and written to the bench log.
namespace pc {
const char* layer_version() { return "vorna-pc 1"; }
}   // namespace pc
