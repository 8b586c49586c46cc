// The layer check programs link one layer whole with only the layers below
// it; they are built to prove that, and never run.
int main() {
    return 0;
}
