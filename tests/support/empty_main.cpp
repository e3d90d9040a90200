// A program that does nothing: linked with the whole of one library, it fails to link when that
// library calls into one that it is not linked with.
int main() {
    return 0;
}
