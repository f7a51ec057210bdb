// A program that does nothing; the tests read the version block the build gives its file.
int main() {
    return 0;
}
