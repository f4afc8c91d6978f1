namespace hs {
/// Engine version string, shown in the log at start-up.
const char* EngineVersion() { return "0.1"; }
}
