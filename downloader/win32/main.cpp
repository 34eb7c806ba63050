// Placeholder until the Win32 window lands: the build tree configures meanwhile.
int main() { return 1; }
