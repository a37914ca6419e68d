// Entry of service.exe.
int main() { return 0; }
