// The page module; replaced by the full page.
