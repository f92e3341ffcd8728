// Entry of the test runner. The selectors and timing tests arrive with the
// object model; until then the runner accepts no work.
int main()
{
    return 0;
}
