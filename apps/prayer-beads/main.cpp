// Placeholder entry point; the composition root lands with the engine's drivers.
int main() { return 0; }
