"""Where the shared corpus of real documents is, found as the tests find it."""
import os


def DefaultCorpus():
    """$DOCSALV_CORPUS when set, else the corpus folder beside the source tree."""
    from_environment = os.environ.get("DOCSALV_CORPUS")
    if from_environment:
        return from_environment
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(os.path.dirname(source), "shared", "corpus")
