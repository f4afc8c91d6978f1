// Game component registration lives here once the game areas exist.
namespace hs::game {
void RegisterPlaceholder() {}
}
