// catalogue: what a collection of images holds.
